// The AI chat over a stored session of 200 messages whose answers are 30 KB with code blocks:
// the time from making the screen (store loaded) to its first painted frame, the same with the
// store's loading of the saved sessions, and scrolling the whole session end to end offscreen,
// one view height per frame (frames per second).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "core/utils/async.h"
#include "core/utils/json.h"
#include "core/utils/store_registry.h"
#include "domain/models/ai_message.h"
#include "platform/preferences.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/screens/ai_assistant/ai_assistant_screen.h"
#include "presentation/screens/ai_assistant/chat_message_list.h"

namespace {

QString answer(int n) {
    QString out = QStringLiteral("Here is answer %1. It explains the approach in prose first, then shows the code.\n\n").arg(n);
    while (out.size() < 30 * 1024) {
        out += QStringLiteral("Paragraph %1 about indexes, joins and the cost of a sequential scan over a large table, "
                              "with a few more words to wrap the line.\n\n")
                   .arg(out.size());
        out += QStringLiteral("```python\n");
        for (int i = 0; i < 25; ++i) out += QStringLiteral("rows = [r for r in cursor.execute('SELECT * FROM t WHERE id = %1')]\n").arg(i);
        out += QStringLiteral("```\n\n");
    }
    return out;
}

// A preference file holding one session of 200 messages (100 questions, 100 answers).
void writeSession(const QString &folder) {
    Preferences::setInstanceFile(folder + QStringLiteral("/prefs.ini"));
    AiChatSession s = AiChatSession::create();
    s.title = QStringLiteral("Long session");
    for (int i = 0; i < 100; ++i) {
        s.messages << AiMessage::user(QStringLiteral("Question %1: how do I make this query faster?").arg(i));
        s.messages << AiMessage::assistant(answer(i));
    }
    Json sessions = Json::array();
    sessions.push_back(s.toJson());
    Preferences::instance().setString(QStringLiteral("ai_chat_sessions_v2"), json::dump(sessions));
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<StoreRegistry> registry;
    Fixture() {
        writeSession(dir.path());
        registry = buildStoreRegistry();
        if (!async::waitFor(stores<AiAssistantProvider>().init(), 120000)) throw std::runtime_error("store did not load");
    }
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

std::unique_ptr<AiAssistantScreen> openScreen() {
    auto screen = std::make_unique<AiAssistantScreen>();
    screen->resize(1000, 800);
    screen->show();
    QApplication::processEvents();
    (void)screen->grab(); // the first painted frame
    return screen;
}

void BM_OpenStoredSession(benchmark::State &state) {
    fixture();
    for (auto _ : state) {
        auto screen = openScreen();
        benchmark::DoNotOptimize(screen.get());
        state.PauseTiming();
        state.counters["built"] = screen->messageList()->builtCount();
        screen.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_LoadAndOpenStoredSession(benchmark::State &state) {
    QTemporaryDir dir;
    writeSession(dir.path());
    for (auto _ : state) {
        auto registry = buildStoreRegistry();
        if (!async::waitFor(stores<AiAssistantProvider>().init(), 120000)) state.SkipWithError("store did not load");
        auto screen = openScreen();
        benchmark::DoNotOptimize(screen.get());
        state.PauseTiming();
        screen.reset();
        registry.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_ScrollEndToEnd(benchmark::State &state) {
    fixture();
    auto screen = openScreen();
    ChatMessageList *list = screen->messageList();
    QScrollBar *bar = list->verticalScrollBar();
    int frames = 0;
    qint64 ns = 0;
    for (auto _ : state) {
        bar->setValue(0);
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        int steps = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + list->viewport()->height());
            QApplication::processEvents();
            (void)list->viewport()->grab();
            ++steps;
        }
        ns += clock.nsecsElapsed();
        frames += steps;
    }
    state.counters["frames"] = frames / double(state.iterations());
    state.counters["fps"] = ns > 0 ? frames / (ns / 1e9) : 0;
    state.counters["built_at_end"] = list->builtCount();
}

} // namespace

// First: it makes registries of its own, before the shared fixture's exists.
BENCHMARK(BM_LoadAndOpenStoredSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenStoredSession)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ScrollEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("WF_KEYCHAIN", "file");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
