import QtQuick 2.0

QtObject {
    function transformValue(value) {
        return value > 0.5 ? (value - 0.5) * 2.0 : (0.5 - value) * 2.0
    }
}
