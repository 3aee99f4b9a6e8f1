// The building blocks every settings tab is drawn with: tinted sections, rows of
// choice buttons with the current value filled, and muted hints.

import type { CSSProperties, ReactNode } from "react";

export function Section({ title, children, testId }: { title: string; children: ReactNode; testId?: string }) {
  return (
    <section className="fv-settings-section" data-testid={testId}>
      <h3 className="fv-settings-heading">{title}</h3>
      {children}
    </section>
  );
}

export function Hint({ children }: { children: ReactNode }) {
  return <p className="fv-settings-hint">{children}</p>;
}

/** A row with a muted label on the left and its controls on the right. */
export function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="fv-settings-row">
      <span className="fv-settings-label">{label}</span>
      {children}
    </div>
  );
}

export interface Choice<T> {
  value: T;
  label: string;
  style?: CSSProperties;
}

export function ChoiceButton({
  selected,
  disabled,
  testId,
  style,
  title,
  onClick,
  children,
}: {
  selected: boolean;
  disabled?: boolean;
  testId?: string;
  style?: CSSProperties;
  title?: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={`fv-button fv-small fv-choice-button${selected ? "" : " fv-outline"}`}
      aria-pressed={selected}
      disabled={disabled}
      data-testid={testId}
      style={style}
      title={title}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

/**
 * One button per value, the current one filled. `field` names the setting, and
 * the buttons' test ids follow it: "setting-theme-dark".
 */
interface ChoicesProps<T> {
  field: string;
  label: string;
  value: T;
  options: readonly Choice<T>[];
  disabled?: boolean;
  onPick: (value: T) => void;
}

export function Choices<T extends string | number>({ field, label, value, options, disabled = false, onPick }: ChoicesProps<T>) {
  return (
    <div className="fv-choices" role="group" aria-label={label}>
      {options.map((option) => (
        <ChoiceButton
          key={option.value}
          selected={option.value === value}
          disabled={disabled}
          testId={`setting-${field}-${option.value}`}
          style={option.style}
          onClick={() => onPick(option.value)}
        >
          {option.label}
        </ChoiceButton>
      ))}
    </div>
  );
}

/** The choices on the right of a row that names them on the left. */
export function ChoiceRow<T extends string | number>(props: ChoicesProps<T>) {
  return (
    <Row label={props.label}>
      <Choices {...props} />
    </Row>
  );
}
