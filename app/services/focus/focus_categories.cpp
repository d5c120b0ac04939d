#include "services/focus/focus_categories.h"

const QList<FocusCategory> &focusCategories() {
    static const QList<FocusCategory> categories = {
        {QStringLiteral("Video & Streaming"),
         {QStringLiteral("youtube.com"), QStringLiteral("netflix.com"), QStringLiteral("twitch.tv"), QStringLiteral("tiktok.com"),
          QStringLiteral("9gag.com")}},
        {QStringLiteral("Sosial Media"),
         {QStringLiteral("facebook.com"), QStringLiteral("instagram.com"), QStringLiteral("twitter.com"), QStringLiteral("x.com"),
          QStringLiteral("reddit.com"), QStringLiteral("pinterest.com"), QStringLiteral("tumblr.com"),
          QStringLiteral("discord.com")}},
        {QStringLiteral("Forum & Komunitas"),
         {QStringLiteral("kaskus.co.id"), QStringLiteral("quora.com"), QStringLiteral("news.ycombinator.com"),
          QStringLiteral("4chan.org")}},
        {QStringLiteral("Berita"),
         {QStringLiteral("detik.com"), QStringLiteral("kompas.com"), QStringLiteral("cnn.com"), QStringLiteral("bbc.com")}},
        {QStringLiteral("Hiburan"),
         {QStringLiteral("spotify.com"), QStringLiteral("soundcloud.com"), QStringLiteral("imgur.com")}},
    };
    return categories;
}
