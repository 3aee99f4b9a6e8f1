import { createContext, useContext, useMemo } from "react";
import { translateIn, type AnyKey, type Language, type TextValues } from "./translate";

export const LanguageContext = createContext<Language>("en");

export type Translate = (key: AnyKey, values?: TextValues) => string;

/** The resolved language and a translate function bound to it. */
export function useTranslation(): { language: Language; t: Translate } {
  const language = useContext(LanguageContext);
  return useMemo(() => ({ language, t: (key: AnyKey, values?: TextValues) => translateIn(language, key, values) }), [language]);
}
