// Why a download failed, in the words the log and skyloom-check both use.
#pragma once

#include <string>

#include "weather/download_failure.h"

// Why, from where the download failed and WinInet's error: one of the
// message::kWhy texts, or the step and the error's number.
std::string DownloadFailureWords(const DownloadFailure& failure);

// The log's line for a failed download: message::kDownloadFailed, why,
// message::kDownloadRetried.
std::string DownloadFailedLine(const DownloadFailure& failure);
