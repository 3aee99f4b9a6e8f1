import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { LanguageContext } from "../../foundations/LanguageContext";
import { ComponentNotices } from "./ComponentNotices";
import { filterNotices, NOTICES_FILE, readNotices, repoAddress, type NoticePackage } from "./noticesData";

const MIT = "MIT License\n\nPermission is hereby granted";
const APACHE = "Apache License\nVersion 2.0, January 2004";
const pkg = (name: string, license: string, extra: Partial<NoticePackage> = {}): NoticePackage => ({
  name,
  version: "1.0.0",
  license,
  eco: "npm",
  repo: "",
  textId: null,
  ...extra,
});
const DATA = {
  generatedAt: "2026-12-16",
  packages: [
    pkg("react", "MIT", { version: "19.3.1", repo: "git+https://github.com/facebook/react.git", textId: "aaaaaaaaaaaa" }),
    pkg("echarts", "Apache-2.0", { version: "6.1.0", textId: "bbbbbbbbbbbb" }),
    pkg("dompurify", "(MPL-2.0 OR Apache-2.0)", { version: "3.5.1", textId: "bbbbbbbbbbbb" }),
    pkg("libssl3", "Apache-2.0", { version: "3.0.19", eco: "deb", textId: "bbbbbbbbbbbb" }),
    pkg("lonely", "BSD-2-Clause"),
    pkg("echarts", "Apache-2.0", { version: "5.0.0", textId: "bbbbbbbbbbbb" }),
  ],
  texts: { aaaaaaaaaaaa: MIT, bbbbbbbbbbbb: APACHE },
};

// The list reads its file over HTTP beside the page, as in the app and on the host server.
let served: { status: number; body: string };
let server: Server;
beforeAll(async () => {
  server = createServer((request, response) => {
    const known = request.url === `/${NOTICES_FILE}`;
    response.writeHead(known ? served.status : 404, {
      "Content-Type": "application/json",
      "Access-Control-Allow-Origin": "*",
    });
    response.end(known ? served.body : "");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = document.createElement("base");
  base.href = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
  document.head.append(base);
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
afterEach(() => cleanup());

async function show(body: unknown = DATA, status = 200, language: "en" | "de" = "en") {
  served = { status, body: typeof body === "string" ? body : JSON.stringify(body) };
  render(
    <LanguageContext.Provider value={language}>
      <ComponentNotices />
    </LanguageContext.Provider>,
  );
  const loading = language === "en" ? "Loading notices…" : "Hinweise werden geladen…";
  expect(screen.getByTestId("notices-list").textContent).toBe(loading);
  expect(screen.getByTestId("notices-search").getAttribute("placeholder")).toBe(language === "en" ? "Loading…" : "Wird geladen…");
  await waitFor(() => expect(screen.getByTestId("notices-list").textContent).not.toBe(loading));
}

const names = () => screen.queryAllByTestId("notice").map((entry) => entry.querySelector(".fv-component-name")!.textContent);
const search = (text: string) => fireEvent.change(screen.getByTestId("notices-search"), { target: { value: text } });
const entry = (index: number) => screen.getAllByTestId("notice")[index]!;
const toggle = (index: number) => fireEvent.click(within(entry(index)).getByRole("button"));

describe("component notices", () => {
  it("shows the intro with the build date, the count and every package in the data's order", async () => {
    await show();
    expect(screen.getByTestId("notices-intro").textContent).toBe(
      "Folvane Docs is built with open-source software. Each component is listed with its license; click an entry to read the full license text. List generated 2026-12-16.",
    );
    expect(screen.getByTestId("notices-search").getAttribute("placeholder")).toBe("Search 6 components…");
    expect(names()).toEqual(["react", "echarts", "dompurify", "libssl3", "lonely", "echarts"]);
    expect(entry(3).querySelector(".fv-component-eco")!.textContent).toBe("DEB");
    expect(entry(0).querySelector(".fv-component-version")!.textContent).toBe("19.3.1");
  });

  it.each([
    ["apache", ["echarts", "dompurify", "libssl3", "echarts"]],
    ["  APACHE ", ["echarts", "dompurify", "libssl3", "echarts"]],
    ["react", ["react"]],
    ["bsd", ["lonely"]],
    ["", ["react", "echarts", "dompurify", "libssl3", "lonely", "echarts"]],
  ])("filtering with %j shows the packages whose name or licence contains it", async (filter, expected) => {
    await show();
    search(filter);
    expect(names()).toEqual(expected);
  });

  it("says so when the filter leaves nothing", async () => {
    await show();
    search("no such thing");
    expect(screen.getByTestId("notices-list").textContent).toBe("No component matches.");
  });

  it("keeps one entry open at a time, told apart by ecosystem, name and version", async () => {
    await show();
    toggle(1);
    expect(screen.getAllByTestId("notice-body")).toHaveLength(1);
    expect(within(entry(1)).getByTestId("notice-text").textContent).toBe(APACHE);
    // The other version of the same package is a different entry.
    toggle(5);
    expect(screen.getAllByTestId("notice-body")).toHaveLength(1);
    expect(within(entry(5)).queryByTestId("notice-body")).not.toBeNull();
    toggle(5);
    expect(screen.queryAllByTestId("notice-body")).toHaveLength(0);
  });

  it("shows the repository without git+ and .git, and the licence text", async () => {
    await show();
    toggle(0);
    expect(entry(0).querySelector(".fv-component-repo")!.textContent).toBe("https://github.com/facebook/react");
    expect(within(entry(0)).getByTestId("notice-text").textContent).toBe(MIT);
  });

  it("says that a package ships no licence file when it has no text", async () => {
    await show();
    toggle(4);
    expect(entry(4).querySelector(".fv-component-repo")).toBeNull();
    expect(within(entry(4)).getByTestId("notice-text").textContent).toBe(
      "Licensed under BSD-2-Clause. No license file is shipped with this package.",
    );
  });

  it.each([
    ["a missing file", "", 404],
    ["a file that is not JSON", "{ not json", 200],
    ["a file of another shape", { packages: "all of them" }, 200],
  ])("reads %s as an empty list with no date", async (_case, body, status) => {
    await show(body, status);
    expect(screen.getByTestId("notices-list").textContent).toBe("No component matches.");
    expect(screen.getByTestId("notices-search").getAttribute("placeholder")).toBe("Search 0 components…");
    expect(screen.getByTestId("notices-intro").textContent).not.toContain("List generated");
  });

  it("speaks German", async () => {
    await show(DATA, 200, "de");
    expect(screen.getByTestId("notices-search").getAttribute("placeholder")).toBe("6 Komponenten durchsuchen…");
    expect(screen.getByTestId("notices-intro").textContent).toContain("Liste erstellt am 2026-12-16.");
  });
});

describe("notices data", () => {
  it("drops entries without a name and text ids that lead nowhere", () => {
    const data = readNotices({ generatedAt: 3, packages: [{ version: "1" }, { name: "a", textId: "ffffffffffff" }, 7], texts: {} });
    expect(data).toEqual({ generatedAt: "", packages: [pkg("a", "", { version: "", eco: "" })], texts: {} });
  });

  it("filters in the data's order and keeps everything for an empty filter", () => {
    expect(filterNotices(DATA.packages, "MPL").map((p) => p.name)).toEqual(["dompurify"]);
    expect(filterNotices(DATA.packages, "   ")).toHaveLength(6);
  });

  it.each([
    ["git+https://github.com/a/b.git", "https://github.com/a/b"],
    ["https://example.org/git+x.git/y", "https://example.org/git+x.git/y"],
    ["git+ssh://git@github.com/a/b.git", "ssh://git@github.com/a/b"],
  ])("shows the repository %s as %s", (repo, shown) => {
    expect(repoAddress(repo)).toBe(shown);
  });
});
