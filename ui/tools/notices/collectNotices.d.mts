export interface NpmNotice {
  name: string;
  version: string;
  license: string;
  eco: "npm";
  repo: string;
  textId: string | null;
}
export interface CollectedNotices {
  generatedAt: string;
  packages: NpmNotice[];
  texts: Record<string, string>;
}
export declare function packageRootOf(file: string): string | null;
export declare function normaliseText(text: string): string;
export declare function textIdOf(text: string): string;
export declare function licenceOf(manifest: Record<string, unknown>): string;
export declare function repositoryOf(manifest: Record<string, unknown>): string;
export declare function collectNotices(
  roots: Iterable<string>,
  options: { withoutLicenseFile?: string[]; licenseOf?: Record<string, string>; generatedAt: string },
): CollectedNotices;
export declare function buildDate(env?: Record<string, string | undefined>, now?: Date): string;
