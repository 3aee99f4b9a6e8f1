import { DeleteLinkButton, EditLinkButton, LinkToolbar, OpenLinkButton, type LinkToolbarProps } from "@blocknote/react";

/**
 * The component's link toolbar, closed once the link is followed: the link opens
 * outside the window, so the pointer stays put and would keep the toolbar and
 * its tooltip standing over the text.
 */
export function FollowingLinkToolbar(props: LinkToolbarProps) {
  const { url, text, range, setToolbarOpen, setToolbarPositionFrozen } = props;
  return (
    <LinkToolbar {...props}>
      <EditLinkButton url={url} text={text} range={range} setToolbarOpen={setToolbarOpen} setToolbarPositionFrozen={setToolbarPositionFrozen} />
      <span className="fv-link-open" onClick={() => setToolbarOpen?.(false)}>
        <OpenLinkButton url={url} />
      </span>
      <DeleteLinkButton range={range} setToolbarOpen={setToolbarOpen} />
    </LinkToolbar>
  );
}
