// Shops in the real desktop host under Xvfb: a shop is created through the folder picker
// (the native chooser, driven with the keyboard), its folder tree and metadata land on disk,
// and after a restart the shop is still in the list and can be entered.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createWorld, waitFor } from './host_harness.mjs';
import { hostPage } from './host_page.mjs';
import { answerFolderChooser, desktopScreenshots } from './host_road.mjs';

const screenshot = desktopScreenshots();

const GALLERY_FOLDERS = [
  '全能绘图', '绘图引擎', '模特与展示', '超能主图', '主图海报', '智能融图', '模特系统', '超能详情', '详情页-灵感',
  '详情页-复刻', '详情页-替换', '买家秀', '智能拓图', '局部修复', '白底图生成', '商品视频', 'MASS-半成品',
];
const WORKS = ['服装', '家居', '家电', '3C', '母婴', '其它', '详情页套图', '节日图', '海报图', '应用场景图', '主图'];
const MATERIALS = ['模特', '白底图', '背景素材', '主体素材'];

/** The page helpers with exact button labels: "加载" must not find "加载店铺". */
function pageHelpers(host) {
  const page = hostPage(host);
  return {
    ...page,
    clickButton: (label) => page.clickButton(label, { exact: true }),
    inputValue(selector) {
      return host.run('const el = document.querySelector(arguments[0]); return el ? el.value : null;', [selector]);
    },
  };
}

const NAME_INPUT = 'input[placeholder="例如：苹果 iPhone 15 主图"]';
const FOLDER_INPUT = 'input[placeholder="点击「选择」或手工输入店铺存放目录的完整路径"]';
const LOAD_INPUT = 'input[placeholder="点击「选择」或手工输入店铺根目录的完整路径"]';

async function openProjects(host, page) {
  await waitFor(() => host.run('return document.readyState === "complete" && !!window.__PRAVEN_HOST__'), { what: 'page load' });
  await host.navigate('app://localhost/projects');
  await page.waitText('我的店铺');
}

describe('shops in the desktop host', () => {
  let world;
  let host;
  let parent;
  const shopName = '杯子旗舰店';

  before(async () => {
    world = await createWorld();
    parent = join(world.env.HOME, 'shops');
    mkdirSync(parent, { recursive: true });
  });

  after(async () => {
    await host?.close();
    world?.dispose();
  });

  test('a shop created through the folder picker gets its folder tree and projectMeta.json', async () => {
    host = await world.startHost();
    const page = pageHelpers(host);
    await openProjects(host, page);
    await page.waitText('还没有店铺，点击右上角新建店铺开始吧！');

    await page.clickButton('新建店铺');
    await waitFor(() => host.run('return !!document.querySelector(arguments[0])', [NAME_INPUT]), { what: 'the new-shop dialog' });
    await page.typeInto(NAME_INPUT, shopName);
    await page.clickButton('选择');
    await answerFolderChooser(world.env, parent, () => screenshot('shops-folder-chooser.png'));
    await waitFor(async () => (await page.inputValue(FOLDER_INPUT)) === parent, { what: 'the picked folder in the form' });
    const shopRoot = join(parent, shopName);
    await page.waitText('📁 实际店铺路径：' + shopRoot);
    await screenshot('shops-new-dialog.png');

    await page.clickButton('创建');
    await page.waitText('店铺创建成功！');
    await page.waitText('📁 ' + shopRoot);
    await screenshot('shops-list-created.png');

    // The tree on disk.
    for (const w of WORKS) assert.ok(existsSync(join(shopRoot, '作品库', w)), `作品库/${w}`);
    for (const m of MATERIALS) assert.ok(existsSync(join(shopRoot, '素材库', m)), `素材库/${m}`);
    assert.deepEqual(readdirSync(join(shopRoot, '功能图')).sort(), [...GALLERY_FOLDERS].sort());
    for (const d of ['视频', '草稿', '用户数据']) assert.ok(existsSync(join(shopRoot, d)), d);

    // The page's form of the metadata replaced the native one.
    const metaText = readFileSync(join(shopRoot, '用户数据', 'projectMeta.json'), 'utf8');
    const meta = JSON.parse(metaText);
    assert.deepEqual(Object.keys(meta), ['projectId', 'name', 'rootPath', 'platform', 'category', 'createdAt', 'version']);
    assert.equal(meta.name, shopName);
    assert.equal(meta.rootPath, shopRoot);
    assert.equal(meta.platform, 'taobao');
    assert.equal(meta.version, '1.0');
    assert.match(metaText, /^\{\n {2}"projectId": \d+,/);

    const list = JSON.parse(await page.storage('qz_projects'));
    assert.equal(list.length, 1);
    assert.equal(list[0].id, meta.projectId);
    assert.equal(JSON.parse(await page.storage('qz_current_project')).rootPath, shopRoot);
  });

  test('a failed folder tree is reported as a failure and adds nothing', async () => {
    const page = pageHelpers(host);
    // Let the success notice of the first shop fade, so that only this creation's notice can show.
    await waitFor(async () => !(await page.text()).includes('店铺创建成功！'), { timeout: 15000, what: 'the earlier notice to fade' });
    const blocker = join(world.dir, 'not-a-folder');
    writeFileSync(blocker, 'x');
    await page.clickButton('新建店铺');
    await waitFor(() => host.run('return !!document.querySelector(arguments[0])', [NAME_INPUT]), { what: 'the new-shop dialog' });
    await page.typeInto(NAME_INPUT, '坏店');
    await page.typeInto(FOLDER_INPUT, blocker);
    await page.clickButton('创建');
    await page.waitText('创建失败: ');
    const text = await page.text();
    assert.ok(!text.includes('店铺创建成功！'));
    assert.equal(JSON.parse(await page.storage('qz_projects')).length, 1);
    await screenshot('shops-create-failed.png');
    await page.clickButton('取消');
  });

  test('after a restart the shop is still listed and opens; a folder that is no shop does not', async () => {
    const code = await host.quitAndWait();
    assert.equal(code, 0);
    host = await world.startHost();
    const page = pageHelpers(host);
    await openProjects(host, page);
    const shopRoot = join(parent, shopName);
    await page.waitText('📁 ' + shopRoot);
    assert.ok((await page.text()).includes(shopName));
    await screenshot('shops-list-after-restart.png');

    // An added folder that holds no shop is refused at the door.
    const empty = join(world.dir, 'empty-folder');
    mkdirSync(empty);
    await page.clickButton('加载店铺');
    await waitFor(() => host.run('return !!document.querySelector(arguments[0])', [LOAD_INPUT]), { what: 'the load dialog' });
    await page.typeInto(LOAD_INPUT, empty);
    await page.clickButton('加载');
    await page.waitText('店铺加载成功！');
    await page.waitText('📁 ' + empty);
    await host.run(
      `const card = [...document.querySelectorAll('.ant-card')].find((c) => c.innerText.includes(arguments[0]));
       [...card.querySelectorAll('button')].find((b) => b.innerText.replace(/\\s/g, '') === '进入店铺').click(); return true;`,
      ['📁 ' + empty],
    );
    await page.waitText('店铺目录不存在或不是有效的店铺目录：' + empty);
    assert.match(await host.url(), /\/projects$/);
    rmSync(empty, { recursive: true });

    await host.run(
      `const card = [...document.querySelectorAll('.ant-card')].find((c) => c.innerText.includes(arguments[0]));
       [...card.querySelectorAll('button')].find((b) => b.innerText.replace(/\\s/g, '') === '进入店铺').click(); return true;`,
      ['📁 ' + shopRoot],
    );
    // The shop is chosen and the page goes on to "/home" (which, without a sign-in, hands over to "/login").
    await waitFor(async () => !/\/projects$/.test(await host.url()), { what: 'leaving the shop list' });
    assert.match(await host.url(), /\/(home|login)$/);
    assert.equal(JSON.parse(await page.storage('qz_current_project')).rootPath, shopRoot);
    await screenshot('shops-entered.png');
  });
});
