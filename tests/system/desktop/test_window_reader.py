"""The rig reads what a window says whole, also while the window changes it."""

from rig import built


def test_a_text_that_grows_while_it_is_read_is_read_whole(wine, desktop):
    wine.spawn(built("changing_text.exe"))
    window = desktop.hidden_window("ChangingText")  # found by its class, so that its text is not read yet
    assert window.text == "Done: a text much longer than the one whose length was asked"
