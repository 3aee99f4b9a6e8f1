// The product's web address and ownership notice are chosen when the interface is
// built (FV_WEBSITE and FV_OWNERSHIP_NOTICE in the build's environment, see
// vite.config.ts). A build without a web address shows none (a made-up one would read as
// real); one without a notice shows the placeholder below.

declare const __FV_WEBSITE__: string | undefined;
declare const __FV_OWNERSHIP_NOTICE__: string | undefined;

export const DEFAULT_OWNERSHIP_NOTICE = "© Folvane Docs.";

// `typeof` keeps a bundle made without the replacements working instead of throwing.
export const PRODUCT_WEBSITE: string = (typeof __FV_WEBSITE__ === "string" && __FV_WEBSITE__.trim()) || "";
export const OWNERSHIP_NOTICE: string = (typeof __FV_OWNERSHIP_NOTICE__ === "string" && __FV_OWNERSHIP_NOTICE__.trim()) || DEFAULT_OWNERSHIP_NOTICE;
