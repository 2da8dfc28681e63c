// The model lists moved to the shared services; this name stays until every importer has moved.
export * from '../../services/models/pageModels';
