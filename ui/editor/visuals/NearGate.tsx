import { useEffect, useRef, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import { whenNear } from "./nearView";

interface NearGateProps {
  visual: "diagram" | "chart";
  /** What the stage shows until the visual is near: what its own view shows before its first draw. */
  stage: ReactNode;
  children: ReactNode;
}

/**
 * A visual far down the page is a plain box of the size its view starts with, with
 * no state, observer or subscription of its own, until it comes near the visible
 * part of the page; then its view takes over and draws. Every visual starts here,
 * even those on the first screen: the page's text is painted first, the pictures
 * right after.
 */
export function NearGate({ visual, stage, children }: NearGateProps) {
  const [near, setNear] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const element = box.current;
    if (near || !element) return;
    // Gates that come near together are called nearest first; each takes over in a commit
    // of its own, so its view asks for its picture before the next one does.
    let calledAtOnce = true;
    const stop = whenNear(element, () => (calledAtOnce ? setNear(true) : flushSync(() => setNear(true))));
    calledAtOnce = false;
    return stop;
  }, [near]);

  if (near) return children;
  return (
    <div className="fv-visual" data-visual={visual} contentEditable={false} ref={box}>
      <div className="fv-visual-stage">{stage}</div>
    </div>
  );
}
