window.__fixtureLoaded = true;
