// Taking an internet address apart by the library's own rules (the header
// says which), before any connection is made.

#include <cstddef>

#include "core/util/text_helpers.h"
#include "io/url/url_download.h"

namespace {

// Strictly decimal digits; false for anything else (an empty text
// included).
bool ParseDigits(const std::string& Text, int64_t& Value)
{
    if (Text.empty() || Text.size() > 10)
        return false;
    Value = 0;
    for (char C : Text) {
        if (C < '0' || C > '9')
            return false;
        Value = Value * 10 + (C - '0');
    }
    return true;
}

}  // namespace

bool SplitUrl(const std::string& Url, TIEUrlParts& Parts)
{
    Parts = TIEUrlParts{};
    size_t PrefixLength = 0;
    int32_t DefaultPort = 0;
    switch (UrlKind(Url)) {
    case 1:
        Parts.Kind = iukHttp;
        PrefixLength = 7;
        DefaultPort = 80;
        break;
    case 2:
        Parts.Kind = iukHttps;
        PrefixLength = 8;
        DefaultPort = 443;
        break;
    case 3:
        Parts.Kind = iukFtp;
        PrefixLength = 6;
        DefaultPort = 21;
        break;
    default:
        return false;
    }
    const std::string Rest = Url.substr(PrefixLength);
    const size_t Slash = Rest.find('/');
    if (Slash == std::string::npos)
        return false;
    std::string Server = Rest.substr(0, Slash);
    Parts.Path = Rest.substr(Slash);

    // Credentials end at the last "@": a password may hold one itself.
    const size_t At = Server.rfind('@');
    if (At != std::string::npos) {
        const size_t Colon = Server.find(':');
        if (Colon == std::string::npos || Colon > At)
            return false;
        Parts.User = Server.substr(0, Colon);
        Parts.Password = Server.substr(Colon + 1, At - Colon - 1);
        Server = Server.substr(At + 1);
    }

    // A bracketed IPv6 host keeps its colons; the port follows the "]".
    size_t PortColon = std::string::npos;
    if (!Server.empty() && Server[0] == '[') {
        const size_t Close = Server.find(']');
        if (Close == std::string::npos)
            return false;
        if (Close + 1 < Server.size()) {
            if (Server[Close + 1] != ':')
                return false;
            PortColon = Close + 1;
        }
    } else {
        PortColon = Server.find(':');
    }
    Parts.Port = DefaultPort;
    if (PortColon != std::string::npos) {
        Parts.Host = Server.substr(0, PortColon);
        int64_t Port = 0;
        if (!ParseDigits(Server.substr(PortColon + 1), Port))
            Parts.Port = 80;
        else if (Port < 1 || Port > 65535)
            return false;
        else
            Parts.Port = int32_t(Port);
    } else {
        Parts.Host = Server;
    }
    return !Parts.Host.empty();
}
