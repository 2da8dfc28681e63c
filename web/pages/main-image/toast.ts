// The page message helper is shared by the generation pages.
export { toast } from '../../kits/generation/toast';
