// The product section and the list of the components it is built with. Made anew
// each time the tab is shown, so the version is asked for again every time.

import { useEffect, useState } from "react";
import { commands } from "../../foundations/commands.generated";
import { useTranslation } from "../../foundations/LanguageContext";
import { OWNERSHIP_NOTICE, PRODUCT_WEBSITE } from "./buildSettings";
import { ComponentNotices } from "./ComponentNotices";
import { Row, Section } from "./settingsParts";

export function AboutTab() {
  const { t } = useTranslation();
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    commands.appVersion().then(
      (value) => live && setVersion(value),
      // No answer leaves the placeholder: there is nothing better to show.
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <>
      <Section title={t("topbar.appName")} testId="about-product">
        <Row label={t("about.version")}>
          <span className="fv-settings-value" data-testid="about-version">
            {version ?? "…"}
          </span>
        </Row>
        {PRODUCT_WEBSITE !== "" && (
          <Row label={t("about.website")}>
            <span className="fv-settings-value fv-selectable" data-testid="about-website">
              {PRODUCT_WEBSITE}
            </span>
          </Row>
        )}
        <p className="fv-settings-hint" data-testid="about-description">
          {OWNERSHIP_NOTICE} {t("about.description")}
        </p>
      </Section>
      <ComponentNotices />
    </>
  );
}
