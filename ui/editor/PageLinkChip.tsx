import { createReactInlineContentSpec } from "@blocknote/react";
import { useTranslation } from "../foundations/LanguageContext";
import { PageIcon } from "../foundations/PageIcon";
import { usePageLinkResolver } from "./pageLinkResolver";

export const pageLinkSpec = createReactInlineContentSpec(
  { type: "pageLink", propSchema: { pageId: { default: "" }, label: { default: "" } }, content: "none" },
  { render: ({ inlineContent }) => <PageLinkChip pageId={inlineContent.props.pageId} label={inlineContent.props.label} /> },
);

export function PageLinkChip({ pageId, label }: { pageId: string; label: string }) {
  const { t } = useTranslation();
  const { lookup, openPage } = usePageLinkResolver();
  const page = lookup(pageId);
  // The stored label stays what it was when the link was made; the chip shows the live title.
  const shown = page ? page.title || label || t("pageLink.untitled") : label || t("pageLink.untitled");
  const stop = (event: React.SyntheticEvent) => {
    event.preventDefault();
    event.stopPropagation();
  };
  return (
    <span
      className={`page-link-chip${page ? "" : " missing"}`}
      title={page ? shown : t("pageLink.deleted")}
      data-page-id={pageId}
      contentEditable={false}
      onMouseDown={stop}
      onClick={(event) => {
        stop(event);
        if (page) openPage(pageId);
      }}
    >
      <span className="page-link-icon"><PageIcon icon={page?.icon || "🔗"} /></span>
      <span className="page-link-label">{shown}</span>
    </span>
  );
}
