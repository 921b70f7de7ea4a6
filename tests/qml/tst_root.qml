import QtQuick
import QtTest

TestCase {
    name: "Root"
    function test_placeholder() { verify(true) }
}
