#pragma once
// The one state of the REST client screen: the open request tabs, the editors each tab keeps,
// and the screen-wide view settings. Widget-free, so every operation is tested without a
// window; the screen draws it and rebuilds on changed().
//
// Editors: twelve maps from tab id to the tab's editor of one field. Each accessor returns the
// active tab's editor, made on first use from the tab's field; from then on the editor holds
// the live text. Fields are brought up to date only where said: url and rawBody when the user
// leaves the tab (switchToTab, newRequest, opening or saving a request); the JWT payload, OAuth
// 2.0 token and the three Digest fields by the authentication section on every edit; the
// others never (they only seed their editors).
//
// headersCtrl is one screen-wide text that no editor shows: the active tab's header rows as a
// JSON object (rebuildHeadersText), read by saving, the history entry and the cURL command;
// replaying a history entry sets it to the entry's text.
//
// Closing a tab releases every editor of it (all twelve maps and its rows) and emits
// tabReleased, so a request it still runs is dropped. Destruction releases in this order: the
// keyboard handler (the screen's), headersCtrl, the twelve maps, then every tab's rows.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/api_collection.h"
#include "domain/models/request_history_entry.h"
#include "domain/models/saved_response.h"
#include "domain/services/rest_client/rest_request_builder.h"
#include "presentation/screens/rest_client/rest_tab_snapshot.h"

class CodeTextController;

class RestClientState : public QObject {
    Q_OBJECT
public:
    using CtrlMap = std::map<QString, std::unique_ptr<CodeTextController>>;

    // The first tab's URL, when the screen starts.
    explicit RestClientState(const QString &firstUrl = {}, QObject *parent = nullptr);
    ~RestClientState() override;

    // ---- fields, with their start values ----
    int tabController = 0; // two positions; a finished send moves it to 1
    std::vector<std::unique_ptr<TabSnapshot>> tabs;
    int activeIndex = 0;
    QString respView = QStringLiteral("body"); // "body" or "headers", one for all tabs
    CtrlMap urlCtrls, bodyCtrls, authTokenCtrls, authUserCtrls, authPassCtrls, apiKeyNameCtrls, apiKeyValueCtrls,
        authJwtPayloadCtrls, authDigestUserCtrls, authDigestPassCtrls, authDigestRealmCtrls, authOAuthTokenCtrls;
    std::unique_ptr<CodeTextController> headersCtrl; // text "{}"
    std::map<QString, std::optional<QString>> binaryFilePaths, binaryFileNames;
    bool showSidebar = true;
    int sidebarTab = 0; // 0 collections, 1 environments
    double splitRatio = 0.5;
    bool saveShortcutBusy = false;
    QList<SavedResponse> savedResponses;
    QSet<QString> expandedSavedIds;
    bool screenDragOver = false;

    // ---- the active tab ----
    TabSnapshot &activeTab() const { return *tabs[size_t(activeIndex)]; }
    TabSnapshot *tabById(const QString &id) const;
    CodeTextController &urlCtrl();
    CodeTextController &bodyCtrl();
    CodeTextController &authTokenCtrl();
    CodeTextController &authUserCtrl();
    CodeTextController &authPassCtrl();
    CodeTextController &apiKeyNameCtrl();
    CodeTextController &apiKeyValueCtrl();
    CodeTextController &authJwtPayloadCtrl();
    CodeTextController &authDigestUserCtrl();
    CodeTextController &authDigestPassCtrl();
    CodeTextController &authDigestRealmCtrl();
    CodeTextController &authOAuthTokenCtrl();
    // The twelve maps, in the order above.
    QList<CtrlMap *> ctrlMaps();
    std::optional<QString> binaryFilePath() const;
    std::optional<QString> binaryFileName() const;
    void setBinaryFile(const std::optional<QString> &path, const std::optional<QString> &name);

    // ---- tabs ----
    // Writes the active tab's URL and body editor texts into its url and rawBody.
    void storeActiveTexts();
    void switchToTab(int index);
    // A fresh "New Request" tab at the end, made active.
    void newRequest();
    // More than one tab: releases the tab's editors, removes it and, when the active index is
    // then past the end, moves it to the last tab (an index before the active one is not
    // shifted: with A, B, C and B active, closing A makes C active). The only tab: replaced by
    // a fresh "New Request" tab.
    void closeTab(int index);
    // The close button of a tab: a tab with unsaved changes asks first (closeWanted, the
    // screen's question); any other closes at once.
    void askToCloseTab(int index);

    // ---- unsaved changes ----
    // Everything a save or a send reads (method, URL, rows, body, authentication), live from
    // the editors: a tab differs from how it was opened or last saved when this does.
    QString fingerprintOf(const TabSnapshot &tab) const;
    void markPristine(const TabSnapshot &tab) { baselines[tab.id] = fingerprintOf(tab); }
    bool tabModified(const TabSnapshot &tab) const;
    std::map<QString, QString> baselines; // tab id -> fingerprint as opened or saved
    // Method, URL, header rows (as opening a saved request reads them) and raw body of the
    // entry into the active tab, with headersCtrl set to the entry's headers text; nothing else
    // changes and nothing is sent.
    void replayFromHistory(const RequestHistoryEntry &entry);
    // Opens a saved request: an open tab with the same name and URL (exact) is only made
    // active; otherwise a tab built from the request is appended and made active, and in a
    // narrow window the sidebar is hidden. Returns whether a new tab was made.
    bool loadSavedRequest(const ApiRequest &request, bool narrow);
    // The example as the active tab's response, body as stored; nothing is sent.
    void showExample(const SavedResponse &example);
    // What a save of the active tab writes (its texts stored into the tab first): the method,
    // the trimmed URL, the enabled header rows as one object and the body text that keeps the
    // tab's body kind and authentication.
    struct SavedTexts {
        QString method, url, headers, body;
    };
    SavedTexts savedTextsOfActive();
    // headersCtrl made from the active tab's header rows; returns its text.
    QString rebuildHeadersText();

    // ---- the request section strip ----
    int paramCount() const;
    int headerCount() const;
    bool bodyMark() const; // the body kind is not "none"

    // ---- the split ----
    struct SplitHeights {
        int available = 0; // the height shared by the two panes
        int request = 0;
        int response = 0;
    };
    static constexpr int kStripHeight = 44;
    static constexpr int kDividerHeight = 6;
    // For the height below the tab bar, URL row and saved responses: available = H − 50, at
    // least 100; each pane at least 60 while the available height allows it, else half each.
    static SplitHeights splitHeights(double ratio, int heightBelow);
    // One drag movement dy over the available height: (r × H + dy) / H, kept within 0.15..0.85.
    void dragSplit(double dy, int available);

    // What a send of the active tab reads.
    RestSendInput sendInputOfActive();

    // Rebuild request for the screen.
    void notify() { Q_EMIT changed(); }
    // A change of rows or choices: the shown request section is made anew, not just updated.
    int sectionRevision = 0;
    void rebuild() {
        ++sectionRevision;
        notify();
    }

Q_SIGNALS:
    void changed();
    void tabReleased(const QString &tabId);
    void closeWanted(int index);

private:
    CodeTextController &ctrlFor(CtrlMap &map, const QString &seed);
    void releaseTab(TabSnapshot &tab);
};
