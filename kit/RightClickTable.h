#pragma once

#include <QTableWidget>

// A table widget on which a right-button press changes neither the selection
// nor the current cell; every other press is handled as usual.
class RightClickTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit RightClickTable(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
