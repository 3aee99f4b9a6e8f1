// Plain object: this folder has no node_modules of its own to import the config helper from.
export default {
  test: {
    include: ["capture.test.ts"],
    globals: true,
    testTimeout: 180_000,
    hookTimeout: 180_000,
  },
};
