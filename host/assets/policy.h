#pragma once

namespace fv::assets {

// Scripts only from our own origin (plus WebAssembly compilation for the highlighter's regex
// engine), images and fonts also from data URLs, and no network but the command channel.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; "
    "font-src 'self' data:; "
    "connect-src 'self' ipc: ipc://localhost; "
    "object-src 'none'; "
    "base-uri 'none'";

}  // namespace fv::assets
