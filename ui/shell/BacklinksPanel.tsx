// "Linked references" under the open page: the pages whose links point here.

import { useEffect, useMemo, useState } from "react";
import { commands } from "../foundations/commands.generated";
import { useTranslation } from "../foundations/LanguageContext";
import type { SearchHit } from "./search";

export interface BacklinksPanelProps {
  workspacePath: string;
  pageId: string;
  /** Grows after every save, so links typed elsewhere show up. */
  refreshKey: number;
  hiddenIds: ReadonlySet<string>;
  onOpen: (id: string) => void;
}

export function BacklinksPanel({ workspacePath, pageId, refreshKey, hiddenIds, onOpen }: BacklinksPanelProps) {
  const { t } = useTranslation();
  const [links, setLinks] = useState<SearchHit[]>([]);

  useEffect(() => {
    // Only the latest request may answer: a slow older one is dropped.
    let latest = true;
    commands.backlinks({ path: workspacePath, id: pageId }).then(
      (answer) => latest && setLinks(Array.isArray(answer) ? answer : []),
      () => latest && setLinks([]),
    );
    return () => {
      latest = false;
    };
  }, [workspacePath, pageId, refreshKey]);

  const shown = useMemo(() => links.filter((link) => !hiddenIds.has(link.id)), [links, hiddenIds]);
  if (shown.length === 0) return null;
  return (
    <section className="fv-backlinks" data-testid="backlinks">
      <h3 className="fv-backlinks-head">
        {t("backlinks.title")} <span data-testid="backlinks-count">{shown.length}</span>
      </h3>
      {shown.map((link) => (
        <button type="button" key={link.id} className="fv-backlink" data-testid="backlink" onClick={() => onOpen(link.id)}>
          {link.title || t("backlinks.untitled")}
        </button>
      ))}
    </section>
  );
}
