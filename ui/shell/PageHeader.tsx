// The open page's cover, icon and tags above the editor. It keeps only what
// is on screen (the cover picture, the open picker or tag field); every
// change goes to the shell, which patches the page's node.

import { useCallback, useEffect, useRef, useState } from "react";
import { commands } from "../foundations/commands.generated";
import { useTranslation } from "../foundations/LanguageContext";
import { PageIcon } from "../foundations/PageIcon";
import { IconPicker } from "./IconPicker";
import { ImageIcon, MoreIcon, PlusIcon, SmileIcon } from "./icons";
import { tagsAfterAdding, tagSuggestions } from "./pageHeaderEdits";
import type { PageNode } from "./tree";
import "./pageHeader.css";

export interface PageHeaderProps {
  node: PageNode;
  workspacePath: string;
  allTags: string[];
  onSetIcon: (icon: string | null) => void;
  onPickCover: () => void;
  onRemoveCover: () => void;
  onSetTags: (tags: string[]) => void;
  /** Opens the page's menu (the one its sidebar row has) at the pointer. */
  onOpenMenu?: (x: number, y: number) => void;
}

type CoverPicture = { rel: string; src: string | null } | null;

/** The cover's picture; null while it is read, src null when it cannot be read. */
function useCoverPicture(workspacePath: string, pageId: string, cover: string | undefined): CoverPicture {
  const [picture, setPicture] = useState<CoverPicture>(null);
  useEffect(() => {
    if (!cover) return;
    let latest = true;
    commands.readAsset({ path: workspacePath, rel: cover }).then(
      (src) => latest && setPicture({ rel: cover, src: String(src) }),
      () => latest && setPicture({ rel: cover, src: null }),
    );
    return () => {
      latest = false;
    };
  }, [workspacePath, pageId, cover]);
  // A picture read for an earlier cover is not this one's.
  return cover && picture?.rel === cover ? picture : null;
}

export function PageHeader(props: PageHeaderProps) {
  const { node, workspacePath, allTags, onSetIcon, onPickCover, onRemoveCover, onSetTags, onOpenMenu } = props;
  const { t } = useTranslation();
  const picture = useCoverPicture(workspacePath, node.id, node.cover);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [tagFieldOpen, setTagFieldOpen] = useState(false);
  const tags = node.tags ?? [];
  const closePicker = useCallback(() => setPickerOpen(false), []);

  const chooseIcon = (icon: string | null) => {
    setPickerOpen(false);
    onSetIcon(icon);
  };

  return (
    <div className={`fv-page-header${node.cover ? " fv-with-cover" : ""}`} data-testid="page-header">
      {picture && (
        <div className={`fv-cover${picture.src === null ? " fv-cover-unreadable" : ""}`} data-testid="cover">
          {picture.src !== null && <img src={picture.src} alt="" data-testid="cover-image" />}
          {/* Shown for an unreadable picture too: otherwise nothing could change or remove that cover. */}
          <div className="fv-cover-buttons">
            <button type="button" className="fv-button fv-outline fv-small" data-testid="cover-change" onClick={onPickCover}>
              {t("pageHeader.changeCover")}
            </button>
            <button type="button" className="fv-button fv-outline fv-small" data-testid="cover-remove" onClick={onRemoveCover}>
              {t("pageHeader.removeCover")}
            </button>
          </div>
        </div>
      )}
      <div className="fv-header-row">
        {node.icon && (
          <button
            type="button"
            className="fv-page-icon"
            data-testid="page-icon"
            title={t("pageHeader.changeIcon")}
            onClick={() => setPickerOpen((open) => !open)}
          >
            <PageIcon icon={node.icon} size={30} />
          </button>
        )}
        {tags.map((tag) => (
          <span key={tag} className="fv-tag-chip" data-testid="tag-chip">
            <span className="fv-muted">#</span>
            <span data-testid="tag-chip-text">{tag}</span>
            <button
              type="button"
              className="fv-tag-chip-remove"
              data-testid="tag-remove"
              title={t("pageHeader.removeTag")}
              onClick={() => onSetTags(tags.filter((existing) => existing !== tag))}
            >
              ×
            </button>
          </span>
        ))}
        {tagFieldOpen ? (
          <TagField tags={tags} allTags={allTags} onAdd={onSetTags} onClose={() => setTagFieldOpen(false)} />
        ) : (
          <button type="button" className="fv-header-button" data-testid="add-tag" onClick={() => setTagFieldOpen(true)}>
            <PlusIcon /> {t("pageHeader.addTag")}
          </button>
        )}
        <span className="fv-gap" />
        <span className="fv-header-controls">
          {!node.icon && (
            <button type="button" className="fv-header-button" data-testid="add-icon" onClick={() => setPickerOpen((open) => !open)}>
              <SmileIcon /> {t("pageHeader.addIcon")}
            </button>
          )}
          {!node.cover && (
            <button type="button" className="fv-header-button" data-testid="add-cover" onClick={onPickCover}>
              <ImageIcon /> {t("pageHeader.addCover")}
            </button>
          )}
          {onOpenMenu && (
            <button
              type="button"
              className="fv-header-button"
              data-testid="page-menu"
              title={t("app.pageMenu")}
              aria-label={t("app.pageMenu")}
              onClick={(event) => {
                const box = event.currentTarget.getBoundingClientRect();
                onOpenMenu(box.left, box.bottom);
              }}
            >
              <MoreIcon />
            </button>
          )}
        </span>
      </div>
      {pickerOpen && <IconPicker onChoose={chooseIcon} onClose={closePicker} />}
    </div>
  );
}

function TagField({ tags, allTags, onAdd, onClose }: { tags: string[]; allTags: string[]; onAdd: (tags: string[]) => void; onClose: () => void }) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  // Escape closes the field itself; the blur that follows must not commit the text again.
  const closed = useRef(false);
  const add = (value: string) => {
    const added = tagsAfterAdding(tags, value);
    if (added) onAdd(added);
  };
  // Enter and a suggestion keep the field open and empty, so several tags can be typed in a row.
  const addAndContinue = (value: string) => {
    setText("");
    add(value);
  };
  const close = (value: string | null) => {
    if (closed.current) return;
    closed.current = true;
    if (value !== null) add(value);
    onClose();
  };
  const suggestions = tagSuggestions(allTags, tags, text);
  return (
    <span className="fv-tag-field-wrap">
      <input
        type="text"
        className="fv-tag-field"
        data-testid="tag-field"
        placeholder={t("pageHeader.tagPlaceholder")}
        autoFocus
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            addAndContinue(text);
          } else if (event.key === "Escape") {
            event.preventDefault();
            close(null);
          }
        }}
        onBlur={() => close(text)}
      />
      {suggestions.length > 0 && (
        <span className="fv-tag-suggestions" data-testid="tag-suggestions">
          {suggestions.map((tag) => (
            <button
              type="button"
              key={tag}
              className="fv-tag-suggestion"
              data-testid="tag-suggestion"
              // Taken on press, before the field would lose the focus and commit its own text.
              onMouseDown={(event) => {
                event.preventDefault();
                addAndContinue(tag);
              }}
            >
              <span className="fv-muted">#</span>
              {tag}
            </button>
          ))}
        </span>
      )}
    </span>
  );
}
