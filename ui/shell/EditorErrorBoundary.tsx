import { Component, type ReactNode } from "react";
import { translate } from "../foundations/translate";

interface Props {
  /** The open page: opening another page clears a crash. */
  resetKey: string;
  children: ReactNode;
}

interface State {
  error: unknown;
  key: string;
}

/** Keeps a failure while drawing the page column from taking the whole window down. */
export class EditorErrorBoundary extends Component<Props, State> {
  state: State = { error: null, key: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error ?? "unknown error" };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    return props.resetKey !== state.key ? { error: null, key: props.resetKey } : null;
  }

  componentDidCatch(error: unknown): void {
    console.error("editor area crashed", error);
  }

  render() {
    if (this.state.error === null) return this.props.children;
    const error = this.state.error;
    return (
      <div className="fv-main-message fv-crash" data-testid="editor-crashed">
        <h2>{translate("app.crashTitle")}</h2>
        <p>{translate("app.crashBody")}</p>
        <pre>{error instanceof Error ? error.message : String(error)}</pre>
        <button type="button" className="fv-button" onClick={() => window.location.reload()}>
          {translate("app.reload")}
        </button>
      </div>
    );
  }
}
