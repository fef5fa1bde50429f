// Why a download failed, in the words the log and skyloom-check both use.
#include "weather/download_words.h"

#include "common/messages.h"
#include "win_api.h"

std::string DownloadFailureWords(const DownloadFailure& failure) {
    using Step = DownloadFailure::Step;
    // kTooLong, kGrow and kGivenUp carry error 0, so they are worded by step alone before the
    // error switch, which would never match them.
    switch (failure.step) {
        case Step::kTooLong:
            // With kDownloadLimit at 2000 the text quotes 2000 between the two parts, and it
            // follows the constant if that changes.
            return message::kWhyTooLong + std::to_string(kDownloadLimit) + message::kWhyTooLongEnd;
        case Step::kGrow:
            return message::kWhyNoMemory;
        case Step::kGivenUp:
            return message::kWhyGivenUp;
        default:
            break;
    }
    // A known error outranks the step: a timeout reads as kWhyTimeout whether it came while
    // opening or while reading.
    switch (failure.error) {
        case ERROR_INTERNET_TIMEOUT:
            return message::kWhyTimeout;
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return message::kWhyNameNotResolved;
        case ERROR_INTERNET_CANNOT_CONNECT:
            return message::kWhyCannotConnect;
        case ERROR_INTERNET_CONNECTION_ABORTED:
        case ERROR_INTERNET_CONNECTION_RESET:
            return message::kWhyBrokeOff;
        case ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return message::kWhyNotHttp;
        case ERROR_HTTP_REDIRECT_FAILED:
            return message::kWhyRedirectLoop;
        // Wine says 12057 where the server sent its certificate alone.
        case ERROR_INTERNET_INVALID_CA:
        case ERROR_INTERNET_SEC_CERT_REV_FAILED:
            return message::kWhyUntrustedCertificate;
        case ERROR_INTERNET_SEC_CERT_CN_INVALID:
            return message::kWhyCertificateName;
        case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
            return message::kWhyCertificateDate;
        case ERROR_INTERNET_SEC_INVALID_CERT:
            return message::kWhyCertificateInvalid;
        case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
            return message::kWhyNoSecureChannel;
    }
    // Only kSession and kOpen have texts of their own; any other step reaching here, such as
    // kRead, is worded as reading the reply.
    const char* step = failure.step == Step::kSession ? message::kWhyStartingWinInet
                       : failure.step == Step::kOpen  ? message::kWhyOpeningRequest
                                                      : message::kWhyReadingReply;
    // The parentheses build a std::string before the const char* step joins it; e.g. a kOpen
    // failure with error 42 gives kWhyOpeningRequest, kWhyWinInetError, then 42.
    return step + (message::kWhyWinInetError + std::to_string(failure.error));
}

std::string DownloadFailedLine(const DownloadFailure& failure) {
    return message::kDownloadFailed + DownloadFailureWords(failure) + message::kDownloadRetried;
}
