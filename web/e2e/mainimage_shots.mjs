// Manual look at the main-image page in browser mode (not a test): screenshots of each step.
import { startStack } from './harness.mjs';

const out = process.argv[2] || '/tmp/mi';
const photo = process.argv[3] || '/tmp/mi/product.png';
const stack = await startStack({ taskDelayMs: 300 });
try {
  const user = await stack.registerUser();
  await stack.control('points', { username: user.username, balance: 5000, resource_pack: 0, monthly_quota: 0, monthly_consumed: 0 });
  const page = await stack.newPage({ viewport: { width: 1600, height: 1000 } });
  await stack.openSignedIn(page, user, '/projects');
  await page.evaluate(() => localStorage.setItem('qz_current_project', JSON.stringify({ id: 'p1', name: '测试店铺', rootPath: '/tmp/mi-shop' })));
  await page.goto(stack.baseUrl + '/ecommerce/main-image');
  await page.getByTestId('main-image-page').waitFor({ timeout: 20000 });
  await page.waitForTimeout(1500);
  await page.screenshot({ path: out + '/1-open.png', fullPage: true });
  await page.getByTestId('product-file-input').setInputFiles(photo);
  await page.getByText('商品图已载入').waitFor({ timeout: 20000 });
  await page.screenshot({ path: out + '/2-photo.png' });
  await page.getByRole('button', { name: /一键分析/ }).click();
  await page.getByText(/商品分析完成/).waitFor({ timeout: 60000 });
  await page.waitForTimeout(500);
  await page.screenshot({ path: out + '/3-analysed.png', fullPage: true });
  await page.getByTestId('generate-button').click();
  await page.getByText(/已并行提交/).waitFor({ timeout: 60000 });
  await page.waitForTimeout(8000);
  await page.screenshot({ path: out + '/4-generated.png', fullPage: true });
  await page.getByText('📝 完整 Prompt 预览').click();
  await page.getByText(/卖点视觉化映射表/).click();
  await page.getByText('📝 完整 Prompt 预览').scrollIntoViewIfNeeded();
  await page.waitForTimeout(500);
  await page.screenshot({ path: out + '/5-panels.png' });
  await page.getByRole('button', { name: /管理提示词模板/ }).click();
  await page.getByText(/提示词模板管理/).waitFor();
  await page.waitForTimeout(500);
  await page.screenshot({ path: out + '/6-templates.png' });
  console.log(page.pageErrors.join('\n'));
  console.log(page.consoleLines.filter((l) => l.startsWith('error')).join('\n'));
} finally {
  await stack.stop();
}
