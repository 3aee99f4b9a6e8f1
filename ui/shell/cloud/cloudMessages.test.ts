import { describe, expect, it } from "vitest";
import { translateIn } from "../../foundations/translate";
import { CLOUD_NOT_CONFIGURED, cloudErrorText, isCloudUnavailable } from "./cloudMessages";

const german = (key: string, values?: Record<string, string | number>) => translateIn("de", key, values);

describe("the cloud's failure texts", () => {
  it.each([
    ["not signed in", "Du bist nicht angemeldet."],
    ["the saved sign-in is no longer valid — please sign in again", "Deine Anmeldung ist nicht mehr gültig. Bitte melde dich erneut an."],
    ["login timed out — no response from the browser", "Die Anmeldung hat zu lange gedauert: Der Browser hat nicht geantwortet."],
    ["backup service: HTTP 503 Service Unavailable", "Der Backup-Dienst meldet einen Fehler: HTTP 503 Service Unavailable"],
    ["could not open browser: no such file", "Der Browser konnte nicht geöffnet werden: no such file"],
    // Without its detail a phrase is not one the interface knows.
    ["backup service: ", "backup service: "],
    ["Could not resolve host: example.test", "Could not resolve host: example.test"],
    ["", ""],
  ])("%j reads %j in German", (raw, shown) => {
    expect(cloudErrorText(raw, german)).toBe(shown);
  });

  it("knows the answer of a build without the cloud settings, and nothing else, as no cloud at all", () => {
    expect(isCloudUnavailable(new Error(CLOUD_NOT_CONFIGURED))).toBe(true);
    expect(isCloudUnavailable(new Error("not signed in"))).toBe(false);
  });
});
