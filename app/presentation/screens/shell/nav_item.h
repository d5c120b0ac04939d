#pragma once
// One entry of the navigation table as the shell hands it to its finders: the Material icon
// name, the label in the current language, the tool id and the string-table key.
#include <QString>

struct NavItem {
    QString icon;
    QString label;
    QString id;
    QString key;
};
