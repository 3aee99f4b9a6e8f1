// The sidebar's and top bar's glyphs, drawn as small stroked paths so the
// interface needs no icon font.

import { FileIcon, FolderIcon, Glyph } from "../foundations/PageIcon";

export { FileIcon, FolderIcon, Glyph };

export const MoreIcon = () => (
  <Glyph size={14}>
    <path d="M5 12h.01M12 12h.01M19 12h.01" />
  </Glyph>
);
export const PlusIcon = () => (
  <Glyph>
    <path d="M12 5v14M5 12h14" />
  </Glyph>
);
export const FolderPlusIcon = () => (
  <Glyph>
    <path d="M3 6a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />
    <path d="M12 10v6M9 13h6" />
  </Glyph>
);
export const FolderOpenIcon = () => (
  <Glyph>
    <path d="M3 7a2 2 0 0 1 2-2h4l2 2h7a2 2 0 0 1 2 2v1H7l-4 9z" />
    <path d="M3 19l3-8h16l-3 8z" />
  </Glyph>
);
export const ImportIcon = () => (
  <Glyph>
    <path d="M12 3v12M7 10l5 5 5-5M4 21h16" />
  </Glyph>
);
export const ChevronRightIcon = () => (
  <Glyph size={13}>
    <path d="M9 6l6 6-6 6" />
  </Glyph>
);
export const ChevronDownIcon = () => (
  <Glyph size={12}>
    <path d="M6 9l6 6 6-6" />
  </Glyph>
);
export const CogIcon = () => (
  <Glyph>
    <circle cx="12" cy="12" r="3" />
    <path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z" />
  </Glyph>
);
export const PanelOpenIcon = () => (
  <Glyph>
    <rect x="3" y="4" width="18" height="16" rx="2" />
    <path d="M9 4v16M13 10l2 2-2 2" />
  </Glyph>
);
export const PanelCloseIcon = () => (
  <Glyph>
    <rect x="3" y="4" width="18" height="16" rx="2" />
    <path d="M9 4v16M16 10l-2 2 2 2" />
  </Glyph>
);
export const PencilIcon = () => (
  <Glyph size={13}>
    <path d="M4 20h4L19 9l-4-4L4 16z" />
  </Glyph>
);
export const TrashIcon = () => (
  <Glyph size={13}>
    <path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13" />
  </Glyph>
);
export const UndoIcon = () => (
  <Glyph size={13}>
    <path d="M9 14L4 9l5-5" />
    <path d="M4 9h11a5 5 0 0 1 0 10h-3" />
  </Glyph>
);
export const CloseIcon = () => (
  <Glyph size={13}>
    <path d="M6 6l12 12M18 6L6 18" />
  </Glyph>
);
export const CheckIcon = () => (
  <Glyph size={14}>
    <path d="M5 12l5 5L20 7" />
  </Glyph>
);
export const MinusIcon = () => (
  <Glyph size={13}>
    <path d="M5 12h14" />
  </Glyph>
);
export const MoonIcon = () => (
  <Glyph>
    <path d="M21 12.8A9 9 0 1 1 11.2 3a7 7 0 0 0 9.8 9.8z" />
  </Glyph>
);
export const SunIcon = () => (
  <Glyph>
    <circle cx="12" cy="12" r="4" />
    <path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4" />
  </Glyph>
);
export const SmileIcon = () => (
  <Glyph size={14}>
    <circle cx="12" cy="12" r="9" />
    <path d="M8 14a5 5 0 0 0 8 0M9 9h.01M15 9h.01" />
  </Glyph>
);
export const ImageIcon = () => (
  <Glyph size={14}>
    <rect x="3" y="4" width="18" height="16" rx="2" />
    <circle cx="9" cy="10" r="2" />
    <path d="M21 16l-5-5-9 9" />
  </Glyph>
);
export const SlidersIcon = () => (
  <Glyph size={14}>
    <path d="M4 6h10M18 6h2M4 12h4M12 12h8M4 18h12" />
    <circle cx="16" cy="6" r="2" />
    <circle cx="10" cy="12" r="2" />
    <circle cx="18" cy="18" r="2" />
  </Glyph>
);
export const LogInIcon = () => (
  <Glyph size={14}>
    <path d="M15 3h4a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2h-4M10 17l5-5-5-5M15 12H3" />
  </Glyph>
);
export const LogOutIcon = () => (
  <Glyph size={14}>
    <path d="M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4M16 17l5-5-5-5M21 12H9" />
  </Glyph>
);
