// The cards of the shop list: each shop's folder, platform, category and date, with its actions.
import { Button, Card, Col, Row, Space, Tag, Tooltip, Typography } from 'antd';
import { DeleteOutlined, EditOutlined } from '@ant-design/icons';
import dayjs from 'dayjs';
import { platformLabel, type Project } from './localProjects';

const { Text, Paragraph } = Typography;

interface Props {
  projects: Project[];
  onEdit: (p: Project) => void;
  onRemove: (p: Project) => void;
  onEnter: (p: Project) => void;
}

export function ShopCards({ projects, onEdit, onRemove, onEnter }: Props) {
  return (
    <Row gutter={[16, 16]}>
      {projects.map((p) => (
        <Col span={8} key={p.id}>
          <Card
            title={p.name}
            style={{ minHeight: 260, display: 'flex', flexDirection: 'column' }}
            styles={{ body: { flex: 1, display: 'flex', flexDirection: 'column' } }}
            extra={
              <Space size={4}>
                <Tooltip title="编辑">
                  <Button type="text" size="small" aria-label="编辑店铺" icon={<EditOutlined />} onClick={() => onEdit(p)} />
                </Tooltip>
                <Tooltip title="移除">
                  <Button type="text" size="small" danger aria-label="移除店铺" icon={<DeleteOutlined />} onClick={() => onRemove(p)} />
                </Tooltip>
              </Space>
            }
          >
            {p.description ? <Paragraph type="secondary">{p.description}</Paragraph> : null}
            {p.rootPath ? (
              <Paragraph style={{ fontSize: 12, color: '#389e0d', wordBreak: 'break-all' }}>{'📁 ' + p.rootPath}</Paragraph>
            ) : null}
            <Space size={[4, 4]} wrap style={{ marginBottom: 8 }}>
              <Tag color="blue">{platformLabel(p.platform)}</Tag>
              {p.category ? <Tag>{p.category}</Tag> : null}
            </Space>
            <Text type="secondary" style={{ fontSize: 12 }}>
              {'创建于 ' + (p.createdAt ? dayjs(p.createdAt).format('YYYY-MM-DD') : '')}
            </Text>
            <div style={{ marginTop: 'auto', paddingTop: 12 }}>
              <Button type="primary" block onClick={() => onEnter(p)}>
                进入店铺
              </Button>
            </div>
          </Card>
        </Col>
      ))}
    </Row>
  );
}
