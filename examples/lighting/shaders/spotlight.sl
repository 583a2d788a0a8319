// A spot light from "from" towards "to", within the cone's half angle
// coneangle (radians), softened towards the cone's edge.
light
spotlight(
	float intensity = 1;
	color lightcolor = 1;
	point from = point "shader" (0,0,0);
	point to = point "shader" (0,0,1);
	float coneangle = 0.5;)
{
	uniform vector A = (to - from) / length(to - from);
	illuminate(from, A, coneangle)
		Cl = intensity * lightcolor * pow(L.A / length(L), 2) / (L.L);
}
