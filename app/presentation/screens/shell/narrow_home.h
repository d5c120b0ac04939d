#pragma once
// The narrow layout (windows below 720 pixels wide).
#include <QWidget>

class NarrowHome : public QWidget {
    Q_OBJECT
public:
    explicit NarrowHome(QWidget *parent = nullptr);
};
