// Runs the reply fuzz target without libFuzzer: mutations of well-formed and hostile replies from
// a fixed seed, so every run is the same. Usage: ReplyFuzzDriver [inputs] [seed]
#include "ReplyFuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The driver runs these unchanged before any mutation, and they are both starting points and
// splice sources. They mix well-formed replies with hostile ones: deep nesting, 1e999 beyond the
// range of a double, 2^64 as an integer, a lone surrogate, an HTML page and an empty body. The
// list must not be empty, since its size is used as a modulus.
const std::vector<std::string> Seeds = {
    R"({"uid":7,"roomId":12345})",
    R"({"url":"https://x/sim/scan?qr_code=a","qr_code":"a"})",
    R"({"status":3,"token":"t"})",
    R"({"status":true})",
    R"({"code":0})",
    R"({"error":0,"data":{"fms_val":"k","list":{"2":"rtmp://b/live/2","10":"rtmp://a/live/10"}}})",
    R"({"room_info":{"room_id":"1","url":"/r/1","room_name":"标题","nickname":"n","child_name":"c","game_name":"g",)"
    R"("fangyan":"粤语","room_hotv":"1","fans":"2","cate_id":"3","child_id":"4"}})",
    R"([{"id":"1","name":"网游"},{"id":"2","name":"单机"}])",
    R"([{"id":11,"name":"英雄联盟"},{"id":"5","name":"x"}])",
    R"(["普通话","粤语"])",
    R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])",
    R"({"a":1e999,"b":-0,"c":18446744073709551616,"d":"\ud800","e":"\u0000"})",
    "<html><body>502 Bad Gateway</body></html>",
    "",
};

// Raw bytes matter here as well as JSON syntax: \xff is never valid UTF-8, and \xe7\xb2 is a
// three-byte character cut short.
const std::vector<std::string> Tokens = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "null",
    "true",
    "false",
    "0",
    "-1",
    "3.5",
    "1e3",
    "18446744073709551615",
    "\"uid\"",
    "\"data\"",
    "\"list\"",
    "\"room_info\"",
    "\"status\"",
    "\"code\"",
    "\"id\"",
    "\"name\"",
    "\"\"",
    "\\u0000",
    "\xff",
    "\xe7\xb2",
    "\n",
    " ",
};

// Takes the text by value, so the seed stays intact, and the generator by reference, so each call
// continues the one random sequence.
std::string Mutate(std::string text, std::mt19937_64 &random)
{
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < edits; ++i) {
        // The end of the text is a valid position, so 5 bytes give 0 to 5 and insertions can
        // append. The cases that need an existing byte do nothing there.
        const size_t position = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 6) {
        case 0: // delete a run
            if (!text.empty() && position < text.size()) {
                text.erase(position, 1 + random() % 8);
            }
            break;
        case 1: // insert a token
            text.insert(position, Tokens[random() % Tokens.size()]);
            break;
        case 2: // flip a byte
            if (position < text.size()) {
                text[position] = static_cast<char>(text[position] ^ (1 << (random() % 8)));
            }
            break;
        case 3: // splice in part of another seed
        {
            const std::string &other = Seeds[random() % Seeds.size()];
            const size_t from = other.empty() ? 0 : random() % other.size();
            // substr needs a start within the string, hence 0 for an empty seed, and it clips a
            // length that runs past the end.
            text.insert(position, other.substr(from, random() % 32));
            break;
        }
        case 4: // duplicate a run
            if (position < text.size()) {
                text.insert(position, text.substr(position, 1 + random() % 16));
            }
            break;
        default: // truncate
            // The position never exceeds the size, so this only shortens the text, possibly to
            // nothing.
            text.resize(position);
        }
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number gives 0, which leaves only the unmodified seeds to run.
    const long inputs = argc > 1 ? std::atol(argv[1]) : 300000;
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261214);
    for (const std::string &seed : Seeds) {
        FuzzOneReply(reinterpret_cast<const uint8_t *>(seed.data()), seed.size());
    }
    for (long i = 0; i < inputs; ++i) {
        const std::string input = Mutate(Seeds[random() % Seeds.size()], random);
        FuzzOneReply(reinterpret_cast<const uint8_t *>(input.data()), input.size());
    }
    std::printf("reply fuzz: %ld inputs, no fault\n", inputs);
    return 0;
}
