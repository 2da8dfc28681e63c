// The sign-in page lives in ./login; this path is where the routes and the shell import it from.
export { LoginPage, default } from './login/LoginPage';
export { LOGIN_REDIRECT_KEY, resetTokenFromHash, signInTarget, type LoginMode } from './login/links';
export { EMAIL_PROMPTED_KEY } from './login/useEmailNotice';
