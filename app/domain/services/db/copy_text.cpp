#include "domain/services/db/copy_text.h"

#include <cctype>

namespace copy_text {

int fieldEnd(const char *s, int at, int n) {
    for (int i = at; i < n; ++i) {
        if (s[i] == '\t') return i;
        if (s[i] == '\\') ++i; // the escaped byte is data, a tab too
    }
    return n;
}

void unescapeField(const char *s, int n, QByteArray &out) {
    out.resize(0);
    const char *run = s;
    for (int i = 0; i < n; ++i) {
        if (s[i] != '\\' || i + 1 == n) continue;
        out.append(run, s + i - run);
        const char e = s[++i];
        switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int value = 0, digits = 0;
            while (digits < 2 && i + 1 < n && std::isxdigit(uchar(s[i + 1]))) {
                const char h = s[++i];
                value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                ++digits;
            }
            out += digits ? char(value) : 'x';
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int k = 0; k < 2 && i + 1 < n && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k) value = value * 8 + (s[++i] - '0');
                out += char(value);
            } else {
                out += e;
            }
        }
        run = s + i + 1;
    }
    out.append(run, s + n - run);
}

} // namespace copy_text
