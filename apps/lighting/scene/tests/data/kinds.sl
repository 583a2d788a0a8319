surface
kinds(
	float Kd = 0.5, Ks = .25, Kr;
	float Km = -1;
	color literal = 1;
	color call = color(1, 0.5, 0);
	color none;
	varying float v = 0;
	point from = point(0, 0, 1);
	vector dir = 0;
	normal nn = 1;
	matrix m;)
{
	Ci = literal * Kd;
}
