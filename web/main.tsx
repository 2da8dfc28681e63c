import { createRoot } from 'react-dom/client';

createRoot(document.getElementById('root')!).render(<div>琥珀湾图创</div>);
