// Whole readable listings.
