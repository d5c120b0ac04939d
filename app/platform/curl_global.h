#pragma once
// libcurl's process-wide set-up, done once before the first handle is made, whoever asks first.
namespace CurlGlobal {
void ensureInit();
}
