// The searchable list of the components the build is made of, with their licence texts.
// Drawn inside the About tab; its data is loaded each time the list is shown, never with the
// main chunk.

import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "../../foundations/LanguageContext";
import { ChevronDownIcon, ChevronRightIcon } from "../icons";
import { filterNotices, loadNotices, noticeKey, repoAddress, type NoticePackage, type NoticesData } from "./noticesData";
import "./componentNotices.css";

const NO_NOTICES: NoticesData = { generatedAt: "", packages: [], texts: {} };

export function ComponentNotices() {
  const { t } = useTranslation();
  const [data, setData] = useState<NoticesData | null>(null);
  const [filter, setFilter] = useState("");
  const [openKey, setOpenKey] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    loadNotices().then(
      (loaded) => live && setData(loaded),
      // Unreadable data reads as an empty list with no date: the section still explains itself.
      () => live && setData(NO_NOTICES),
    );
    return () => {
      live = false;
    };
  }, []);

  const shown = useMemo(() => (data ? filterNotices(data.packages, filter) : []), [data, filter]);
  const intro = data?.generatedAt
    ? `${t("about.thirdPartyIntro")} ${t("about.listGenerated", { date: data.generatedAt })}`
    : t("about.thirdPartyIntro");

  return (
    <section className="fv-settings-section fv-components" data-testid="about-notices">
      <h3 className="fv-settings-heading">{t("about.thirdParty")}</h3>
      <p className="fv-settings-text" data-testid="notices-intro">
        {intro}
      </p>
      <input
        type="search"
        className="fv-components-search"
        data-testid="notices-search"
        value={filter}
        spellCheck={false}
        placeholder={data ? t("about.searchPlaceholder", { count: data.packages.length }) : t("common.loading")}
        aria-label={t("about.thirdParty")}
        onChange={(event) => setFilter(event.target.value)}
      />
      <div className="fv-components-list" data-testid="notices-list">
        {data === null ? (
          <p className="fv-components-message">{t("about.loadingNotices")}</p>
        ) : shown.length === 0 ? (
          <p className="fv-components-message">{t("about.noMatch")}</p>
        ) : (
          shown.map((p) => {
            const key = noticeKey(p);
            return (
              <NoticeEntry
                key={key}
                notice={p}
                text={p.textId ? data.texts[p.textId] : undefined}
                open={key === openKey}
                onToggle={() => setOpenKey((current) => (current === key ? null : key))}
              />
            );
          })
        )}
      </div>
    </section>
  );
}

interface NoticeEntryProps {
  notice: NoticePackage;
  text: string | undefined;
  open: boolean;
  onToggle: () => void;
}

function NoticeEntry({ notice, text, open, onToggle }: NoticeEntryProps) {
  const { t } = useTranslation();
  return (
    <div className="fv-component" data-testid="notice">
      <button type="button" className="fv-component-row" aria-expanded={open} onClick={onToggle}>
        {open ? <ChevronDownIcon /> : <ChevronRightIcon />}
        <span className="fv-component-title">
          <span className="fv-component-name">{notice.name}</span> <span className="fv-component-version">{notice.version}</span>
          <span className="fv-component-license">{notice.license}</span>
        </span>
        <span className="fv-component-eco">{notice.eco.toUpperCase()}</span>
      </button>
      {open && (
        <div className="fv-component-body" data-testid="notice-body">
          {notice.repo && (
            <div className="fv-component-repo fv-selectable" title={repoAddress(notice.repo)}>
              {repoAddress(notice.repo)}
            </div>
          )}
          <pre className="fv-component-text fv-selectable" data-testid="notice-text">
            {text ?? t("about.noLicenseFile", { license: notice.license })}
          </pre>
        </div>
      )}
    </div>
  );
}
