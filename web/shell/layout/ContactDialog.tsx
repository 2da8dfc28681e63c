// The "联系" dialog of the header.
import { Modal } from 'antd';
import { OFFICIAL_SITE_NAME } from '../settings';
import contactImage from './assets/contact.png';

export function ContactDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  return (
    <Modal open={open} onCancel={onClose} title="联系" width={380} centered footer={null}>
      <div style={{ textAlign: 'center' }}>
        <div style={{ fontSize: 20, fontWeight: 'bold', color: '#1d39c4', marginBottom: 12 }}>琥珀湾图创</div>
        <img src={contactImage} alt="联系方式二维码" width={240} height={240} style={{ display: 'block', margin: '0 auto' }} />
        <div style={{ marginTop: 12 }}>官网：{OFFICIAL_SITE_NAME}</div>
      </div>
    </Modal>
  );
}

export default ContactDialog;
