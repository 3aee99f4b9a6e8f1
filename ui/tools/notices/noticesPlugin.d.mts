import type { Plugin } from "vite";

export declare const NOTICES_FILE: string;
export declare function bundledPackageRoots(bundle: Record<string, unknown>, root: string): Set<string>;
export declare function componentNotices(options?: {
  withoutLicenseFile?: string[];
  licenseOf?: Record<string, string>;
}): Plugin;
