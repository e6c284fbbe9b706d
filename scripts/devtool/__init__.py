"""The words of ./dev."""
