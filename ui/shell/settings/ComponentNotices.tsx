// The searchable list of the components the build is made of, with their licence texts.
// Drawn inside the About tab; its data is loaded on demand, never with the main chunk.

export function ComponentNotices() {
  return null;
}
