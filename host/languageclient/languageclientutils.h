#pragma once

namespace LanguageClient {

// When semantic highlighting is asked for after a message; the host has none, so it is ignored.
enum class Schedule { Now, Delayed };

} // namespace LanguageClient
