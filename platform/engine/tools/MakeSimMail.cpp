// Writes the sample mail boxes of the simulated mail phone into the folder given on the
// command line (they ship in data/SimPhone/Zandor_ZX212/Mail/). Texts are CP932; the
// pictographs are the phone's own Shift-JIS codes.
#include "engine/SimMailBox.h"

#include "core/CodePage.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// For text written as UTF-8 in this source. The pictographs and the short mail subject below are
// already bytes of the target encoding, so they are joined on without passing through here.
std::string J(const char* utf8)
{
    return cp932::FromUtf8(utf8);
}

const std::string kSun = "\xF8\x9F", kCloud = "\xF8\xA0", kHeart = "\xF9\x91", kNotes = "\xF9\x9B",
                  kSmile = "\xF9\x95";
// A short message comes from "iMS" with this half-width katakana subject.
const std::string kShortMailFrom = "iMS", kShortMailSubject = "\xBC\xAE\xB0\xC4\xD2\xB0\xD9";

// One bit each; every sample mail carries exactly one of them.
constexpr int32_t kNotRead = 0x01, kRead = 0x02, kNotSent = 0x04, kSent = 0x08;

// The date is year, month, day, then T and the time: 20040403T183012 is 3 April 2004, 18:30:12.
SimMail Mail(int32_t status, std::string from, std::string to, std::string subject, const char* date,
             std::string body)
{
    SimMail m;
    m.status = status;
    m.from = std::move(from);
    m.to = std::move(to);
    m.subject = std::move(subject);
    m.date = date;
    m.body = std::move(body);
    return m;
}

// Mixes two ordinary mails, one of them with two recipients split by a comma, and two short ones,
// which have an empty recipient and the fixed sender and subject.
std::vector<SimMail> InBox()
{
    return {
        Mail(kRead, "hanako@docomo.ne.jp", "taro@docomo.ne.jp", J("お花見"), "20040403T183012",
             J("明日のお花見、晴れるといいね") + kSun + J("\r\n10時に上野駅で待ってます。")),
        Mail(kNotRead, kShortMailFrom, "", kShortMailSubject, "20040404T092015",
             J("了解です") + kHeart + J(" また連絡します")),
        Mail(kRead, "info@example.co.jp", "taro@docomo.ne.jp,jiro@example.jp", "Meeting on Monday",
             "20040405T081500", "The meeting moves to 10:00 in room 3.\r\nPlease bring the slides."),
        Mail(kNotRead, kShortMailFrom, "", kShortMailSubject, "20040406T174530",
             J("電車が遅れています") + kCloud + J(" 15分ほど遅れます")),
    };
}

// Holds one unsent mail beside the two sent ones, so both states occur.
std::vector<SimMail> OutBox()
{
    return {
        Mail(kSent, "taro@docomo.ne.jp", "hanako@docomo.ne.jp", J("Re: お花見"), "20040403T190102",
             J("楽しみにしてるよ") + kNotes + J("\r\nお弁当を持っていきます。")),
        Mail(kSent, "taro@docomo.ne.jp", "jiro@example.jp", J("週末の予定"), "20040405T120000",
             J("土曜日はどう？") + kSmile),
        Mail(kNotSent, "taro@docomo.ne.jp", "saburo@example.jp", J("写真"), "20040406T210000",
             J("週末の写真を送ります。")),
    };
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // If the first box cannot be written, the second is not tried. Exit code 1 means a failed
    // write, 2 a wrong command line.
    if (!SaveSimMailBox(folder + "/InBox.dat", InBox()) || !SaveSimMailBox(folder + "/OutBox.dat", OutBox())) {
        std::fprintf(stderr, "cannot write the boxes into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
