// Every text the plug-in puts before a player: on the status line, in the
// game's feed and in Skyloom.log. Each is defined here once, and the player's
// guide (dist/README.txt) explains each; a test holds the guide to that.
// A message that carries a value (a weather type's name, the service's
// reply, an error's own text) is defined as its fixed pieces, and the value
// goes after or between them where the message is built.
#pragma once

// The weather service as the messages name it.
#define SKYLOOM_SERVICE_DOMAIN "openweathermap.org"
#define SKYLOOM_SERVICE_ACCOUNT_PAGE "home.openweathermap.org/api_keys"

// X(name, text), one row a text or a piece of one, grouped by who shows it.
// clang-format off
#define SKYLOOM_MESSAGES(X)                                                                                          \
    /* The status line when the chord switches the plug-in. */                                                       \
    X(kStatusEnabled, "Skyloom enabled")                                                                             \
    X(kStatusDisabled, "Skyloom disabled")                                                                           \
    /* A weather type applied (log and feed) and a weather fetched (log): the name follows. */                       \
    X(kSetWeather, "Set weather to ")                                                                                \
    X(kFetchedWeather, "Successfully retrieved and parsed weather: ")                                               \
    /* The wind and the rain Skyloom set (log): "Set wind to 3.4 m/s from 80 degrees, rain level 0.35", */      \
    /* each part only where it was set. */                                                                           \
    X(kSetMeasured, "Set ")                                                                                          \
    X(kWind, "wind")                                                                                                 \
    X(kWindTo, " to ")                                                                                               \
    X(kWindUnit, " m/s")                                                                                             \
    X(kWindFrom, " from ")                                                                                           \
    X(kWindDegrees, " degrees")                                                                                      \
    X(kRainLevel, "rain level ")                                                                                     \
    X(kWeathersOwnRainLevel, "-1 (the weather's own)")                                                               \
    /* Another script keeps setting the weather: Skyloom stands aside (log and feed, once a fight). */           \
    X(kRivalStandsAside, "Another script or a trainer keeps changing the weather, so Skyloom leaves the weather to " \
                         "it. Switch Skyloom off and on with its key chord to take the weather back.")               \
    /* With PAUSE_IN_MISSIONS 1 (log only, with LOG_WHEN_GET_SET_WEATHER 1). */                                     \
    X(kMissionStarted, "A story mission has started: Skyloom leaves the weather and the clock to it until it ends")  \
    X(kMissionEnded, "The story mission has ended: Skyloom follows the real weather again")                          \
    /* The controller's end on an exception that is not a standard one. */                                          \
    X(kUnknownError, "An unknown error occured...")                                                                  \
    /* StringToInt's refusals, which end the controller when a setting is not a number. */                          \
    X(kInvalidNumber, "invalid stoi argument")                                                                       \
    X(kNumberOutOfRange, "stoi argument out of range")                                                               \
    /* Skyloom.xml that cannot be used; the parser's own words or the element's name follow where a piece ends. */  \
    X(kSettingsNotFound, "Skyloom.xml could not be read: the file was not found or could not be opened")             \
    X(kSettingsNotOpened, "Skyloom.xml could not be read: the file could not be opened")                            \
    X(kSettingsNotRead, "Skyloom.xml could not be read: reading the file failed")                                    \
    X(kSettingsEmpty, "Skyloom.xml is not well-formed XML: the file is empty")                                       \
    X(kSettingsNotXml, "Skyloom.xml is not well-formed XML: ")                                                       \
    X(kSettingsNoRoot, "Skyloom.xml has no SETTINGS element")                                                        \
    X(kSettingsElement, "Skyloom.xml: the element ")                                                                 \
    X(kSettingsElementMissing, " is missing from SETTINGS")                                                          \
    X(kSettingsElementEmpty, " has no value")                                                                        \
    /* An optional number above its highest value, or below 0: the element before, the highest after. */           \
    X(kSettingsElementRange, " must be a number from 0 to ")                                                         \
    /* LOCATION's coordinates beyond the Earth's, or its id: without a number: the element before. */                \
    X(kSettingsLatitudeRange, " must give a latitude from -90 to 90 first, as in 49.8383,24.0232")                  \
    X(kSettingsLongitudeRange, " must give a longitude from -180 to 180 after the latitude, as in 49.8383,24.0232") \
    X(kSettingsCityId, " must give the city's number after id:, as in id:702550")                                   \
    /* The weather service's refusals, recognised by its texts in the reply. */                                      \
    X(kInvalidKey, "Invalid API key, if you entered your own check to make sure it's correct, otherwise add your "   \
                   "own or contact the author of the mod (Brannoch).")                                              \
    X(kCityNotFound, SKYLOOM_SERVICE_DOMAIN " did not find the desired city, please check for spelling errors")     \
    X(kError404, SKYLOOM_SERVICE_DOMAIN " error 404")                                                                \
    X(kError500, SKYLOOM_SERVICE_DOMAIN " internal server error 500")                                                \
    X(kTooManyRequests, "Too many requests to API key, please sign up at " SKYLOOM_SERVICE_DOMAIN ", go to "        \
                        SKYLOOM_SERVICE_ACCOUNT_PAGE ", copy the API key, and then paste it into Skyloom.xml "      \
                        "between <API_KEY> and </API_KEY>")                                                          \
    /* A reply that is not weather, or weather without a code: the reply follows. */                                \
    X(kNotWeather, SKYLOOM_SERVICE_DOMAIN " did not return weather data. Returned string: ")                         \
    X(kNoConditionCode, SKYLOOM_SERVICE_DOMAIN " returned weather data without a condition code. Returned string: ")\
    /* A condition code that is not a number: the code's text, then StringToInt's refusal, in between. */           \
    X(kCodeNotNumber, SKYLOOM_SERVICE_DOMAIN " returned the condition code \"")                                     \
    X(kCodeNotNumberReason, "\", which is not a usable number (")                                                   \
    X(kCodeNotNumberEnd, ")")                                                                                        \
    /* A fetch that ended on an exception of its own, with its text or without. */                                  \
    X(kFetchFailed, "The weather fetch failed: ")                                                                    \
    X(kFetchFailedUnknown, "The weather fetch failed for an unknown reason")                                         \
    /* A failed download, in the log once a run of failures, and in skyloom-check: the first piece, why it failed, */\
    /* then the last piece. */                                                                                       \
    X(kDownloadFailed, "the weather service could not be reached: ")                                                 \
    X(kDownloadRetried, "; Skyloom tries again every minute")                                                        \
    /* Why a download failed: one of these, or the step and WinInet's error number. */                              \
    X(kWhyTimeout, "no answer within the time-out")                                                                  \
    X(kWhyGivenUp, "no whole answer within two minutes, so Skyloom gave up on it")                                   \
    X(kWhyNameNotResolved, "the service's name could not be looked up: no network, or no name server")             \
    X(kWhyCannotConnect, "no connection could be made: no network, or a firewall or proxy in the way")              \
    X(kWhyBrokeOff, "the connection broke off")                                                                      \
    X(kWhyNotHttp, "the answer was not HTTP")                                                                        \
    X(kWhyRedirectLoop, "the answer sent it on too many times")                                                      \
    /* The secure connection's failures: a certificate this computer does not trust, or no TLS at all. */          \
    X(kWhyUntrustedCertificate, "the service's certificate is not one this computer trusts: a proxy or security "    \
                                "software that inspects connections is the usual cause")                            \
    X(kWhyCertificateName, "the certificate that answered is for another name than the service's: something on "    \
                           "the network answered in its place")                                                      \
    X(kWhyCertificateDate, "the service's certificate is out of date by this computer's clock: the computer's "     \
                           "date or time is the usual cause")                                                        \
    X(kWhyCertificateInvalid, "the service's certificate is invalid: something on the network answered in its "     \
                              "place")                                                                               \
    X(kWhyNoSecureChannel, "no secure connection could be set up: something on the network does not let HTTPS "     \
                           "through")                                                                                \
    X(kWhyNoMemory, "there was no memory for the reply")                                                             \
    X(kWhyTooLong, "the reply was over ")                                                                            \
    X(kWhyTooLongEnd, " bytes, which is no reply of the weather service (a public network's login page, for "       \
                      "instance)")                                                                                   \
    X(kWhyStartingWinInet, "starting WinInet")                                                                       \
    X(kWhyOpeningRequest, "opening the request")                                                                     \
    X(kWhyReadingReply, "reading the reply")                                                                         \
    X(kWhyWinInetError, " failed, WinInet error ")
// clang-format on

namespace message {

#define SKYLOOM_MESSAGE_CONSTANT(name, text) inline constexpr char name[] = text;
SKYLOOM_MESSAGES(SKYLOOM_MESSAGE_CONSTANT)
#undef SKYLOOM_MESSAGE_CONSTANT

// Every text and piece above, for the test that the player's guide explains each.
#define SKYLOOM_MESSAGE_TEXT(name, text) name,
inline constexpr const char* kAll[] = {SKYLOOM_MESSAGES(SKYLOOM_MESSAGE_TEXT)};
#undef SKYLOOM_MESSAGE_TEXT

}  // namespace message
