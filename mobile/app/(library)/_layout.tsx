export { LibraryLayout as default } from '@/startup/LibraryLayout';
