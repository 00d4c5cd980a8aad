#pragma once

#include <QObject>

// The window is busy while any long operation (a folder add, a conversion run) is under way.
// Operations nest and overlap, so this is a count, not a flag read back from the cursor.
class BusyState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isBusy() const { return m_running > 0; }
    void enter();
    void leave();

    // Holds the busy state for the lifetime of one operation.
    class Scope {
    public:
        explicit Scope(BusyState& state) : m_state(state) { m_state.enter(); }
        ~Scope() { m_state.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        BusyState& m_state;
    };

signals:
    void busyChanged(bool busy);

private:
    int m_running = 0;
};
