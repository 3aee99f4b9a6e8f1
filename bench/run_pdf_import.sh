#!/usr/bin/env bash
# PDF import measured on real documents: word-sequence similarity against `pdftotext -layout`
# (poppler-utils) and against an HTML rendering of the same document lying beside the PDF
# (same name, ".html"), and structure counts (headings, list items, stray running heads and page
# numbers). Any PDFs serve; the manuals Debian packages install as documentation are a good set
# (gunzip the compressed ones first).
# Usage: bench/run_pdf_import.sh FILE.pdf...
set -euo pipefail
if [ $# -eq 0 ]; then
    echo "usage: $0 FILE.pdf..." >&2
    exit 2
fi
command -v pdftotext >/dev/null || echo "pdftotext not found: install poppler-utils for the similarity against it" >&2
files=()
for file in "$@"; do files+=("$(cd "$(dirname "$file")" && pwd)/$(basename "$file")"); done
export FV_PDFS=$(IFS=:; echo "${files[*]}")
cd "$(dirname "$0")/../ui"
npx vitest run --config bench/fidelity/vitest.config.ts bench/fidelity/realPdfs.fidelity.ts
