#pragma once
// Helpers of the tests that leave a table with unsaved cell edits: the table, its stored
// value and an edit typed as a user types it.
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "support/sql_engines.h"

namespace tabledatatest {

// "items" with one row: id 1, name "stored".
inline void createItems(const testenv::SqlEngine &engine) {
    engine.exec("CREATE TABLE " + engine.table("items") + " (id INT PRIMARY KEY, name VARCHAR(40))");
    engine.exec("INSERT INTO " + engine.table("items") + " VALUES (1, 'stored')");
}

inline QString storedName(const testenv::SqlEngine &engine) {
    return engine.value("SELECT name FROM " + engine.table("items") + " WHERE id = 1");
}

// Replaces the first row's name by text, typed into the cell editor, and confirms it.
inline void typeName(TableDataScreen *data, const QString &text) {
    data->doStartEdit(0, "name");
    ASSERT_NE(data->view()->editor(), nullptr);
    data->view()->editor()->lineEdit()->selectAll();
    QTest::keyClicks(data->view()->editor()->lineEdit(), text);
    data->confirmEdit();
    ASSERT_TRUE(data->hasPendingChanges());
}

} // namespace tabledatatest
